-- A member's price of a package on a day: the valid promotion of the card type (the
-- oldest when several are valid), else the package's price.
DROP FUNCTION IF EXISTS p_Select_PackageMoney;
GO
CREATE FUNCTION p_Select_PackageMoney(a_Card_Name text, a_Package_id text, a_RQ text, a_zt integer)
RETURNS TABLE (Price numeric) LANGUAGE plpgsql AS $$
DECLARE
    v_list numeric;
BEGIN
    SELECT coalesce(k.Package_Price, 0) INTO v_list FROM Package k WHERE k.Package_ID = a_Package_id;
    v_list := coalesce(v_list, 0);
    Price := 0;
    IF coalesce(a_Card_Name, '') <> '' THEN
        SELECT coalesce(p.Promotions_Money, 0) INTO Price
          FROM Promotions p
         WHERE p.T_ID = a_Package_id AND p.C_Name = a_Card_Name AND p.zt = a_zt
           AND (coalesce(p.Date_Begin, '') = '' OR (p.Date_Begin <= a_RQ AND a_RQ <= p.Date_End))
         ORDER BY p.id
         LIMIT 1;
        Price := coalesce(Price, 0);
    END IF;
    IF Price = 0 THEN
        Price := v_list;
    END IF;
    RETURN NEXT;
END;
$$;
GO
