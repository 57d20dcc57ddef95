-- The operator's staged stock lines that need more than the branch holds (no stock row
-- holds nothing), in staging order.
CREATE OR REPLACE FUNCTION p_Select_TempTableStock(a_u_name text)
RETURNS TABLE (p_id text, P_SL numeric, SL numeric) LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT t.p_id::text, coalesce(s.P_SL, 0)::numeric, t.sl::numeric
      FROM TempTable t
      LEFT JOIN Stock s ON s.P_ID = t.p_id AND s.Chain_ID = t.Chain_ID
     WHERE t.U_Name = a_u_name AND t.sl > coalesce(s.P_SL, 0)
     ORDER BY t.id;
END;
$$;
