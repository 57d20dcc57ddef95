-- A commission scheme set per staff category, taken from the operator's work rows:
-- for one item (T_ZT 0) or for every item of the kind (T_ZT 1; a percentage's amount
-- then follows each item's own price).
DROP FUNCTION IF EXISTS p_Update_Deduct_Program1;
GO
CREATE FUNCTION p_Update_Deduct_Program1(a_zt integer, a_T_ID text, a_T_ZT smallint, a_U_Name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(a_T_ZT, 0) = 0 THEN
        DELETE FROM Deduct_Program d WHERE d.zt = a_zt AND d.T_ID = a_T_ID;
        INSERT INTO Deduct_Program (zt, T_ID, Staff_LB, Deduct_zt, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz)
        SELECT a_zt, a_T_ID, t.Staff_LB, 1, t.Deduct_Type, t.Deduct_Proportion, t.Deduct_Money, t.Deduct_bz
          FROM T_Deduct_Program t
         WHERE t.U_Name = a_U_Name
         ORDER BY t.id;
    ELSE
        DELETE FROM Deduct_Program d WHERE d.zt = a_zt;
        INSERT INTO Deduct_Program (zt, T_ID, Staff_LB, Deduct_zt, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz)
        SELECT a_zt, i.code, t.Staff_LB, 1, t.Deduct_Type, t.Deduct_Proportion,
               CASE WHEN t.Deduct_Type = 1 THEN round(t.Deduct_Proportion * i.price / 100, 4)
                    ELSE t.Deduct_Money END,
               t.Deduct_bz
          FROM (SELECT s.S_ID AS code, s.S_Price AS price FROM Services s WHERE a_zt = 1
                UNION ALL SELECT p.P_ID, p.P_S_Price FROM Product p WHERE a_zt = 2
                UNION ALL SELECT c.ID, c.Card_Price FROM Card_Type c WHERE a_zt = 3
                UNION ALL SELECT k.Package_ID, k.Package_Price FROM Package k WHERE a_zt = 4) i
         CROSS JOIN T_Deduct_Program t
         WHERE t.U_Name = a_U_Name
         ORDER BY i.code, t.id;
    END IF;
END;
$$;
GO
