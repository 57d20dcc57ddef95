-- Adds or deducts a member's points and appends the change, with the points after it,
-- to the points history. A number of no member gets the history row alone.
CREATE OR REPLACE FUNCTION p_Inset_Member_Integral(
    a_u_name text, a_Member_ID text, a_Date_Time text, a_bz text, a_Integral_Add numeric, a_Integral_Dec numeric)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_add integer := round(coalesce(a_Integral_Add, 0));
    v_dec integer := round(coalesce(a_Integral_Dec, 0));
    v_after integer;
BEGIN
    UPDATE Member m SET Member_Integral = coalesce(m.Member_Integral, 0) + v_add - v_dec
     WHERE m.Member_ID = a_Member_ID
     RETURNING m.Member_Integral INTO v_after;
    INSERT INTO Member_Integral (Member_ID, Date_Time, Integral_Add, Integral_Dec, Integral, U_Name, bz)
    VALUES (coalesce(a_Member_ID, ''), coalesce(a_Date_Time, ''), v_add, v_dec, coalesce(v_after, 0),
            coalesce(a_u_name, ''), coalesce(a_bz, ''));
END;
$$;
