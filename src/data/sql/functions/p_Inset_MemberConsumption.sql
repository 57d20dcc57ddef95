-- Moves the operator's bill lines into the consumed items of the order.
DROP FUNCTION IF EXISTS p_Inset_MemberConsumption;
GO
CREATE FUNCTION p_Inset_MemberConsumption(
    a_U_name text, a_Member_ID text, a_Date_Time text, a_Chain_ID text, a_Chain_Name text,
    a_Consumption_id text, a_CpNO text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Member_Consumption (Member_ID, Date_Time, T_ID, T_Name, zt, dj, sl, tcyg,
                                    Consumption_id, CpNO, U_name, Chain_ID, Chain_Name)
    SELECT coalesce(a_Member_ID, ''), coalesce(a_Date_Time, ''), c.T_ID, c.T_Name, c.zt, c.dj, c.sl, c.tcbz,
           coalesce(a_Consumption_id, ''), coalesce(a_CpNO, ''), coalesce(a_U_name, ''),
           coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, '')
      FROM T_Consumption c
     WHERE c.U_Name = a_U_name
     ORDER BY c.id;
END;
$$;
GO
