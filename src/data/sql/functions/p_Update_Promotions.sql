-- One promotion for every card type: for one item (T_ZT 0, the price as passed), for
-- every item of the kind (T_ZT 1) or for every item of the item's category (T_ZT 2,
-- services and products). In the wide modes each item's price follows its own list
-- price: type 0 the list price, type 1 the rate times it, type 2 the amount passed.
-- Kinds: 1 service, 2 product, 3 package.
DROP FUNCTION IF EXISTS p_Update_Promotions;
GO
CREATE FUNCTION p_Update_Promotions(
    a_zt integer, a_T_ID text, a_Promotions_zt integer, a_Promotions_Type integer,
    a_Promotions_dzl numeric, a_Promotions_Money numeric, a_Promotions_bz text, a_T_ZT integer,
    a_Date_Begin text, a_Date_End text, a_Promotions_RQ text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_category text;
BEGIN
    IF coalesce(a_T_ZT, 0) = 0 THEN
        DELETE FROM Promotions p WHERE p.zt = a_zt AND p.T_ID = a_T_ID;
        INSERT INTO Promotions (zt, T_ID, C_ID, C_Name, Promotions_zt, Promotions_Type, Promotions_dzl,
                                Promotions_Money, Promotions_bz, Date_Begin, Date_End, Promotions_RQ)
        SELECT a_zt, a_T_ID, c.ID, c.Card_Name, coalesce(a_Promotions_zt, 0), coalesce(a_Promotions_Type, 0),
               coalesce(a_Promotions_dzl, 1), coalesce(a_Promotions_Money, 0), coalesce(a_Promotions_bz, ''),
               coalesce(a_Date_Begin, ''), coalesce(a_Date_End, ''), coalesce(a_Promotions_RQ, '')
          FROM Card_Type c
         ORDER BY c.ID;
        RETURN;
    END IF;

    IF a_T_ZT = 2 THEN
        IF a_zt = 1 THEN
            SELECT s.Services_Lb INTO v_category FROM Services s WHERE s.S_ID = a_T_ID;
        ELSIF a_zt = 2 THEN
            SELECT p.Product_Lb INTO v_category FROM Product p WHERE p.P_ID = a_T_ID;
        END IF;
        IF v_category IS NULL THEN
            RETURN;
        END IF;
    ELSIF a_T_ZT <> 1 THEN
        RETURN;
    END IF;

    DELETE FROM Promotions p
     WHERE p.zt = a_zt
       AND (a_T_ZT = 1
            OR (a_zt = 1 AND p.T_ID IN (SELECT s.S_ID FROM Services s WHERE s.Services_Lb = v_category))
            OR (a_zt = 2 AND p.T_ID IN (SELECT r.P_ID FROM Product r WHERE r.Product_Lb = v_category)));
    INSERT INTO Promotions (zt, T_ID, C_ID, C_Name, Promotions_zt, Promotions_Type, Promotions_dzl,
                            Promotions_Money, Promotions_bz, Date_Begin, Date_End, Promotions_RQ)
    SELECT a_zt, i.code, c.ID, c.Card_Name, coalesce(a_Promotions_zt, 0), coalesce(a_Promotions_Type, 0),
           coalesce(a_Promotions_dzl, 1),
           CASE coalesce(a_Promotions_Type, 0)
               WHEN 0 THEN i.price
               WHEN 1 THEN round(coalesce(a_Promotions_dzl, 1) * i.price, 4)
               ELSE coalesce(a_Promotions_Money, 0) END,
           coalesce(a_Promotions_bz, ''), coalesce(a_Date_Begin, ''), coalesce(a_Date_End, ''),
           coalesce(a_Promotions_RQ, '')
      FROM (SELECT s.S_ID AS code, s.S_Price AS price FROM Services s
             WHERE a_zt = 1 AND (a_T_ZT = 1 OR s.Services_Lb = v_category)
            UNION ALL SELECT r.P_ID, r.P_S_Price FROM Product r
             WHERE a_zt = 2 AND (a_T_ZT = 1 OR r.Product_Lb = v_category)
            UNION ALL SELECT k.Package_ID, k.Package_Price FROM Package k
             WHERE a_zt = 3 AND a_T_ZT = 1) i
     CROSS JOIN Card_Type c
     ORDER BY i.code, c.ID;
END;
$$;
GO
