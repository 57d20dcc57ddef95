-- The commission a staff member earns on an item of a kind for an amount: the amount,
-- the scheme's text and its type (0 and empty when the category has no scheme row).
DROP FUNCTION IF EXISTS p_Select_StaffTC;
GO
CREATE FUNCTION p_Select_StaffTC(a_Staff_Name text, a_T_ID text, a_ZT integer, a_Xsje numeric)
RETURNS TABLE (Commission numeric, Rule_Text text, Rule_Type integer) LANGUAGE plpgsql AS $$
DECLARE
    v_type integer;
    v_proportion numeric;
    v_money numeric;
    v_bz text;
BEGIN
    SELECT d.Deduct_Type, d.Deduct_Proportion, d.Deduct_Money, d.Deduct_bz
      INTO v_type, v_proportion, v_money, v_bz
      FROM Deduct_Program d
     WHERE d.T_ID = a_T_ID AND d.zt = a_ZT
       AND d.Staff_LB = (SELECT f.Staff_LB FROM Staff f WHERE f.Staff_Name = a_Staff_Name
                          ORDER BY f.Staff_ID LIMIT 1)
     ORDER BY d.id
     LIMIT 1;
    IF NOT FOUND THEN
        Commission := 0;
        Rule_Text := '';
        Rule_Type := 0;
    ELSE
        Commission := CASE v_type
                          WHEN 1 THEN round(coalesce(a_Xsje, 0) * coalesce(v_proportion, 0) / 100, 4)
                          WHEN 2 THEN coalesce(v_money, 0)
                          ELSE 0 END;
        Rule_Text := coalesce(v_bz, '');
        Rule_Type := coalesce(v_type, 0);
    END IF;
    RETURN NEXT;
END;
$$;
GO
