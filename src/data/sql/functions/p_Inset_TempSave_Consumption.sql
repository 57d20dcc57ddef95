-- Holds the bill being entered: replaces the operator's held rows for the member by the
-- current lines and the member's picked package uses.
DROP FUNCTION IF EXISTS p_Inset_TempSave_Consumption;
GO
CREATE FUNCTION p_Inset_TempSave_Consumption(a_U_name text, a_Member_ID text, a_Date_Time text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM TempSave_Consumption t WHERE t.U_name = a_U_name AND t.Member_ID = a_Member_ID;

    INSERT INTO TempSave_Consumption (T_ID, zt, dj, sl, T_Name, tcbz, U_name, Member_ID, Date_Time)
    SELECT c.T_ID, c.zt, c.dj, c.sl, c.T_Name, '''', coalesce(a_U_name, ''), coalesce(a_Member_ID, ''),
           coalesce(a_Date_Time, '')
      FROM T_Consumption c
     WHERE c.U_Name = a_U_name
     ORDER BY c.id;

    INSERT INTO TempSave_Consumption (T_ID, zt, dj, sl, T_Name, tcbz, U_name, Member_ID, Date_Time)
    SELECT p.S_id, 3, 0, p.Package_XFCS, coalesce(v.S_Name, ''), '''', coalesce(a_U_name, ''),
           coalesce(a_Member_ID, ''), coalesce(a_Date_Time, '')
      FROM Member_Package p
      LEFT JOIN Services v ON v.S_ID = p.S_id
     WHERE p.Member_ID = a_Member_ID AND p.xzzt = 1 AND p.Package_XFCS <> 0
     ORDER BY p.id;
END;
$$;
GO
