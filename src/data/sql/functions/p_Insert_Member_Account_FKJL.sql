-- One payment record of a bill; a zero amount writes nothing.
DROP FUNCTION IF EXISTS p_Insert_Member_Account_FKJL;
GO
CREATE FUNCTION p_Insert_Member_Account_FKJL(
    a_Member_ID text, a_RQ text, a_Chain_ID text, a_Chain_Name text,
    a_SS numeric, a_YH numeric, a_DJ_ID text, a_BZ text,
    a_XJ numeric, a_CZK numeric, a_XYK numeric, a_DJQ numeric,
    a_U_Name text, a_NR text, a_Consumption_ZT integer, a_Fk_zt integer)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(a_SS, 0) = 0 THEN
        RETURN;
    END IF;
    INSERT INTO Member_Account_FKJL (Member_ID, Date_Time, Chain_ID, Chain_Name, SS, YH, DJ_ID, BZ,
                                     XJ, CZK, XYK, DJQ, U_Name, NR, Consumption_ZT, Fk_zt)
    VALUES (coalesce(a_Member_ID, ''), coalesce(a_RQ, ''), coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, ''),
            a_SS, coalesce(a_YH, 0), coalesce(a_DJ_ID, ''), coalesce(a_BZ, ''),
            coalesce(a_XJ, 0), coalesce(a_CZK, 0), coalesce(a_XYK, 0), coalesce(a_DJQ, 0),
            coalesce(a_U_Name, ''), coalesce(a_NR, ''), a_Consumption_ZT, a_Fk_zt);
END;
$$;
GO
