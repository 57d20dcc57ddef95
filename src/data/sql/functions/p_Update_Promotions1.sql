-- A promotion set per card type, taken from the operator's work rows, in the same three
-- scopes as the uniform one: one item (the staged price as it is), every item of the
-- kind, or every item of the item's category (prices from each item's list price).
DROP FUNCTION IF EXISTS p_Update_Promotions1;
GO
CREATE FUNCTION p_Update_Promotions1(
    a_zt integer, a_T_ID text, a_T_ZT integer, a_u_name text,
    a_Date_Begin text, a_Date_End text, a_Promotions_RQ text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_category text;
BEGIN
    IF coalesce(a_T_ZT, 0) = 0 THEN
        DELETE FROM Promotions p WHERE p.zt = a_zt AND p.T_ID = a_T_ID;
        INSERT INTO Promotions (zt, T_ID, C_ID, C_Name, Promotions_zt, Promotions_Type, Promotions_dzl,
                                Promotions_Money, Promotions_bz, Date_Begin, Date_End, Promotions_RQ)
        SELECT a_zt, a_T_ID, t.C_ID, t.C_Name, 1, t.Promotions_Type, t.Promotions_dzl,
               t.Promotions_Money, t.Promotions_bz,
               coalesce(a_Date_Begin, ''), coalesce(a_Date_End, ''), coalesce(a_Promotions_RQ, '')
          FROM T_Promotions t
         WHERE t.U_Name = a_u_name
         ORDER BY t.id;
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
    SELECT a_zt, i.code, t.C_ID, t.C_Name, 1, t.Promotions_Type, t.Promotions_dzl,
           CASE t.Promotions_Type
               WHEN 0 THEN i.price
               WHEN 1 THEN round(t.Promotions_dzl * i.price, 4)
               ELSE t.Promotions_Money END,
           t.Promotions_bz, coalesce(a_Date_Begin, ''), coalesce(a_Date_End, ''), coalesce(a_Promotions_RQ, '')
      FROM (SELECT s.S_ID AS code, s.S_Price AS price FROM Services s
             WHERE a_zt = 1 AND (a_T_ZT = 1 OR s.Services_Lb = v_category)
            UNION ALL SELECT r.P_ID, r.P_S_Price FROM Product r
             WHERE a_zt = 2 AND (a_T_ZT = 1 OR r.Product_Lb = v_category)
            UNION ALL SELECT k.Package_ID, k.Package_Price FROM Package k
             WHERE a_zt = 3 AND a_T_ZT = 1) i
     CROSS JOIN T_Promotions t
     WHERE t.U_Name = a_u_name
     ORDER BY i.code, t.id;
END;
$$;
GO
