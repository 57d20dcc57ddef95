-- Turns the operator's kept commission lines into the order's commission rows.
DROP FUNCTION IF EXISTS p_Inset_StaffTC;
GO
CREATE FUNCTION p_Inset_StaffTC(
    a_U_name text, a_Member_ID text, a_Date_Time text, a_Chain_ID text, a_Chain_Name text, a_DJ_ID text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    -- Services and products: priced by their bill line.
    INSERT INTO StaffTC (Staff_name, T_ID, T_Name, zt, dj, sl, tcbz, tcje,
                         Date_Time, Member_ID, DJ_ID, U_Name, Chain_ID, Chain_Name)
    SELECT s.Staff_name, s.T_id, c.T_Name, s.zt, c.dj, c.sl, s.bz,
           CASE WHEN s.tclx = 1 THEN round(c.sl * c.dj * s.tcbl / 100, 4)
                ELSE round(c.sl * s.tcje, 4) END,
           coalesce(a_Date_Time, ''), coalesce(a_Member_ID, ''), coalesce(a_DJ_ID, ''), coalesce(a_U_name, ''),
           coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, '')
      FROM T_StaffTC s
      JOIN T_Consumption c ON c.U_Name = s.U_Name AND c.T_ID = s.T_id AND c.zt = s.zt
     WHERE s.U_Name = a_U_name AND s.T_Save = 1 AND s.zt IN (1, 2)
     ORDER BY c.id, s.id;

    -- Package uses: priced by the picked count and the service's list price.
    INSERT INTO StaffTC (Staff_name, T_ID, T_Name, zt, dj, sl, tcbz, tcje,
                         Date_Time, Member_ID, DJ_ID, U_Name, Chain_ID, Chain_Name)
    SELECT s.Staff_name, s.T_id, v.S_Name, s.zt, p.Package_DJ, p.Package_XFCS, s.bz,
           CASE WHEN s.tclx = 1 THEN round(p.Package_XFCS * v.S_Price * s.tcbl / 100, 4)
                ELSE round(p.Package_XFCS * s.tcje, 4) END,
           coalesce(a_Date_Time, ''), coalesce(a_Member_ID, ''), coalesce(a_DJ_ID, ''), coalesce(a_U_name, ''),
           coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, '')
      FROM T_StaffTC s
      JOIN Member_Package p ON p.id = s.Member_Package_Id AND p.S_id = s.T_id AND p.Member_ID = a_Member_ID
                           AND p.xzzt = 1 AND p.Package_XFCS <> 0
      JOIN Services v ON v.S_ID = p.S_id
     WHERE s.U_Name = a_U_name AND s.T_Save = 1 AND s.zt = 3
     ORDER BY p.id, s.id;
END;
$$;
GO
