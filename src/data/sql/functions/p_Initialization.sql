-- System initialisation: 1 all data (keeps branch "01", the root categories and admin),
-- 2 all transactions, 3 the transactions of a date range ("yyyy-mm-dd", both ends
-- included). Balances, stock quantities, settings, SMS and call records stay.
DROP FUNCTION IF EXISTS p_Initialization;
GO
CREATE FUNCTION p_Initialization(a_zt integer, a_rq1 text, a_rq2 text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF a_zt = 1 THEN
        DELETE FROM Bed;
        DELETE FROM Card_Type;
        DELETE FROM Deduct_Program;
        DELETE FROM Member;
        DELETE FROM Member_Account;
        DELETE FROM Member_Account_FKJL;
        DELETE FROM Member_Consumption;
        DELETE FROM Member_Integral;
        DELETE FROM Member_Package;
        DELETE FROM Member_Photo;
        DELETE FROM Member_Remind;
        DELETE FROM Member_Temp;
        DELETE FROM Nursing;
        DELETE FROM P_Specification;
        DELETE FROM P_Unit;
        DELETE FROM Package;
        DELETE FROM Package_mx;
        DELETE FROM Product;
        DELETE FROM Product_Tz;
        DELETE FROM Promotions;
        DELETE FROM Reservation;
        DELETE FROM Services;
        DELETE FROM Staff;
        DELETE FROM Staff_LB;
        DELETE FROM StaffTC;
        DELETE FROM StaffTC_QK;
        DELETE FROM Stock;
        DELETE FROM Stock_Exchange;
        DELETE FROM StockChange;
        DELETE FROM Sys_Log;
        DELETE FROM T_Consumption;
        DELETE FROM T_Deduct_Program;
        DELETE FROM T_Insert_Package;
        DELETE FROM T_Promotions;
        DELETE FROM T_StaffTC;
        DELETE FROM T_Stock_Exchange;
        DELETE FROM TempSave_Consumption;
        DELETE FROM TempTable;
        DELETE FROM U_Jbtj;
        DELETE FROM Chain WHERE Chain_id IS DISTINCT FROM '01';
        DELETE FROM Product_Lb WHERE Product_Lb IS DISTINCT FROM '0';
        DELETE FROM Services_Lb WHERE Services_Lb IS DISTINCT FROM '0';
        DELETE FROM Users WHERE U_Name IS DISTINCT FROM 'admin';
    ELSIF a_zt = 2 THEN
        DELETE FROM Member_Account;
        DELETE FROM Member_Account_FKJL;
        DELETE FROM Member_Consumption;
        DELETE FROM Member_Integral;
        DELETE FROM StaffTC;
        DELETE FROM StaffTC_QK;
        DELETE FROM Stock_Exchange;
        DELETE FROM StockChange;
        DELETE FROM T_Consumption;
        DELETE FROM T_StaffTC;
        DELETE FROM T_Insert_Package;
        DELETE FROM TempTable;
        DELETE FROM T_Deduct_Program;
        DELETE FROM T_Promotions;
        DELETE FROM TempSave_Consumption;
        DELETE FROM T_Stock_Exchange;
        DELETE FROM U_Jbtj;
    ELSIF a_zt = 3 THEN
        DELETE FROM Member_Account WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM Member_Account_FKJL WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM Member_Consumption WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM Member_Integral WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM StaffTC WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM StaffTC_QK WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM StockChange WHERE left(Date_Time, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM U_Jbtj WHERE left(Rq_End, 10) BETWEEN a_rq1 AND a_rq2;
        DELETE FROM Stock_Exchange;
        DELETE FROM T_Stock_Exchange;
        DELETE FROM T_Consumption;
        DELETE FROM T_StaffTC;
        DELETE FROM T_Insert_Package;
        DELETE FROM TempTable;
        DELETE FROM T_Deduct_Program;
        DELETE FROM T_Promotions;
        DELETE FROM TempSave_Consumption;
    END IF;
END;
$$;
GO
