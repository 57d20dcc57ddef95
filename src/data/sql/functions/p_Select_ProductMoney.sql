-- A member's price of a product on a day: the valid promotion of the card type (the
-- oldest when several are valid), else the list price with the card type's discount
-- rate. Answers the price, the promotion text ("无" for none) and the rate.
DROP FUNCTION IF EXISTS p_Select_ProductMoney;
GO
CREATE FUNCTION p_Select_ProductMoney(a_Card_Name text, a_P_ID text, a_RQ text, a_zt integer)
RETURNS TABLE (Price numeric, Promotion text, Rate numeric) LANGUAGE plpgsql AS $$
DECLARE
    v_list numeric;
    v_rate numeric;
BEGIN
    Price := 0;
    Promotion := '无';
    Rate := 1;
    SELECT coalesce(s.P_S_Price, 0) INTO v_list FROM Product s WHERE s.P_ID = a_P_ID;
    v_list := coalesce(v_list, 0);
    IF coalesce(a_Card_Name, '') = '' THEN
        Price := v_list;
    ELSE
        SELECT coalesce(p.Promotions_Money, 0), coalesce(p.Promotions_bz, ''), coalesce(p.Promotions_dzl, 1)
          INTO Price, Promotion, Rate
          FROM Promotions p
         WHERE p.T_ID = a_P_ID AND p.C_Name = a_Card_Name AND p.zt = a_zt
           AND (coalesce(p.Date_Begin, '') = '' OR (p.Date_Begin <= a_RQ AND a_RQ <= p.Date_End))
         ORDER BY p.id
         LIMIT 1;
        IF NOT FOUND OR Price = 0 THEN
            Price := v_list;
            Promotion := '无';
            Rate := 1;
        END IF;
    END IF;
    -- No card name is no card type: the rate stays 1, even when a type has an empty name.
    IF Promotion = '无' AND coalesce(a_Card_Name, '') <> '' THEN
        SELECT c.Product_DZL INTO v_rate FROM Card_Type c WHERE c.Card_Name = a_Card_Name
         ORDER BY c.ID LIMIT 1;
        IF FOUND AND v_rate IS NOT NULL THEN
            Rate := v_rate;
        END IF;
    END IF;
    RETURN NEXT;
END;
$$;
GO
