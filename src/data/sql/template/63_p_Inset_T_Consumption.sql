-- Writes one line of the operator's bill (id 0 adds it, otherwise the operator's line
-- of that id is replaced) and keeps the operator's commission lines of that kind.
CREATE OR REPLACE FUNCTION p_Inset_T_Consumption(
    a_T_ID text, a_zt integer, a_dj numeric, a_sl numeric, a_tcbz text, a_U_name text, a_id integer, a_T_Name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(a_id, 0) = 0 THEN
        INSERT INTO T_Consumption (T_ID, T_Name, zt, dj, sl, tcbz, U_Name)
        VALUES (coalesce(a_T_ID, ''), coalesce(a_T_Name, ''), coalesce(a_zt, 0), coalesce(a_dj, 0),
                coalesce(a_sl, 0), coalesce(a_tcbz, ''), coalesce(a_U_name, ''));
    ELSE
        UPDATE T_Consumption c
           SET T_ID = coalesce(a_T_ID, ''), T_Name = coalesce(a_T_Name, ''), zt = coalesce(a_zt, 0),
               dj = coalesce(a_dj, 0), sl = coalesce(a_sl, 0), tcbz = coalesce(a_tcbz, '')
         WHERE c.id = a_id AND c.U_Name = a_U_name;
    END IF;
    UPDATE T_StaffTC s SET T_Save = 1 WHERE s.U_Name = a_U_name AND s.zt = a_zt;
END;
$$;
