-- Holds the bill being entered: replaces the operator's held rows for the member by the
-- current lines and the member's picked package uses, each with its staff text and its
-- kept commission lines, so that taking the bill up pays the same commission as settling
-- it at once. A package use keeps the package row it was picked from and its kind.
DROP FUNCTION IF EXISTS p_Inset_TempSave_Consumption;
GO
CREATE FUNCTION p_Inset_TempSave_Consumption(a_U_name text, a_Member_ID text, a_Date_Time text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    r record;
    held integer;
BEGIN
    -- The held commission lines go with their rows.
    DELETE FROM TempSave_Consumption t WHERE t.U_name = a_U_name AND t.Member_ID = a_Member_ID;

    FOR r IN SELECT c.T_ID, c.zt, c.dj, c.sl, c.T_Name, c.tcbz
               FROM T_Consumption c
              WHERE c.U_Name = a_U_name
              ORDER BY c.id
    LOOP
        INSERT INTO TempSave_Consumption (T_ID, zt, dj, sl, T_Name, tcbz, U_name, Member_ID, Date_Time)
        VALUES (r.T_ID, r.zt, r.dj, r.sl, r.T_Name, coalesce(r.tcbz, ''), coalesce(a_U_name, ''),
                coalesce(a_Member_ID, ''), coalesce(a_Date_Time, ''))
        RETURNING id INTO held;
        INSERT INTO TempSave_StaffTC (TempSave_id, Staff_name, T_id, zt, tclx, tcbl, tcje, bz, Member_Package_Id)
        SELECT held, s.Staff_name, s.T_id, s.zt, s.tclx, s.tcbl, s.tcje, s.bz, s.Member_Package_Id
          FROM T_StaffTC s
         WHERE s.U_Name = a_U_name AND s.T_Save = 1 AND s.zt = r.zt AND s.T_id = r.T_ID
         ORDER BY s.id;
    END LOOP;

    FOR r IN SELECT p.id, p.S_id, p.Package_XFCS, p.ygtc, coalesce(p.Package_LX, 0) AS Package_LX, coalesce(v.S_Name, d.P_Name, '') AS T_Name
               FROM Member_Package p
               LEFT JOIN Services v ON v.S_ID = p.S_id AND p.Package_LX <> 1
               LEFT JOIN Product d ON d.P_ID = p.S_id AND p.Package_LX = 1
              WHERE p.Member_ID = a_Member_ID AND p.xzzt = 1 AND p.Package_XFCS <> 0
              ORDER BY p.id
    LOOP
        INSERT INTO TempSave_Consumption (T_ID, zt, dj, sl, T_Name, tcbz, U_name, Member_ID, Date_Time,
                                          Member_Package_Id, Package_LX)
        VALUES (r.S_id, 3, 0, r.Package_XFCS, r.T_Name, coalesce(r.ygtc, ''), coalesce(a_U_name, ''),
                coalesce(a_Member_ID, ''), coalesce(a_Date_Time, ''), r.id, r.Package_LX)
        RETURNING id INTO held;
        INSERT INTO TempSave_StaffTC (TempSave_id, Staff_name, T_id, zt, tclx, tcbl, tcje, bz, Member_Package_Id)
        SELECT held, s.Staff_name, s.T_id, s.zt, s.tclx, s.tcbl, s.tcje, s.bz, s.Member_Package_Id
          FROM T_StaffTC s
         WHERE s.U_Name = a_U_name AND s.T_Save = 1 AND s.zt = 3 AND s.Member_Package_Id = r.id
           AND s.T_id = r.S_id
         ORDER BY s.id;
    END LOOP;
END;
$$;
GO
