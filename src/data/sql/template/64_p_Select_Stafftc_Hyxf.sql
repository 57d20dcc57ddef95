-- The commission scheme of a staff category on an item of a kind; no row when the
-- category earns nothing on it.
CREATE OR REPLACE FUNCTION p_Select_Stafftc_Hyxf(a_Staff_Lb text, a_T_id text, a_zt integer)
RETURNS TABLE (Deduct_Type integer, Deduct_Proportion numeric, Deduct_Money numeric, Deduct_bz text)
LANGUAGE plpgsql AS $$
#variable_conflict use_column
BEGIN
    RETURN QUERY
    SELECT d.Deduct_Type, d.Deduct_Proportion, d.Deduct_Money, d.Deduct_bz::text
      FROM Deduct_Program d
     WHERE d.Staff_LB = a_Staff_Lb AND d.T_ID = a_T_id AND d.zt = a_zt AND d.Deduct_Type IN (1, 2)
     ORDER BY d.id
     LIMIT 1;
END;
$$;
