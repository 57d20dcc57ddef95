-- One commission scheme for every staff category: for one item (T_ZT 0) or for every
-- item of the kind (T_ZT 1; a percentage's amount then follows each item's own price).
-- Kinds: 1 service, 2 product, 3 card type, 4 package.
DROP FUNCTION IF EXISTS p_Update_Deduct_Program;
GO
CREATE FUNCTION p_Update_Deduct_Program(
    a_zt integer, a_T_ID text, a_Deduct_zt integer, a_Deduct_Type integer,
    a_Deduct_Proportion numeric, a_Deduct_Money numeric, a_Deduct_bz text, a_T_ZT smallint)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(a_T_ZT, 0) = 0 THEN
        DELETE FROM Deduct_Program d WHERE d.zt = a_zt AND d.T_ID = a_T_ID;
        INSERT INTO Deduct_Program (zt, T_ID, Staff_LB, Deduct_zt, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz)
        SELECT a_zt, a_T_ID, l.Staff_LB, coalesce(a_Deduct_zt, 0), coalesce(a_Deduct_Type, 0),
               coalesce(a_Deduct_Proportion, 0), coalesce(a_Deduct_Money, 0), coalesce(a_Deduct_bz, '')
          FROM Staff_LB l
         ORDER BY l.id;
    ELSE
        DELETE FROM Deduct_Program d WHERE d.zt = a_zt;
        INSERT INTO Deduct_Program (zt, T_ID, Staff_LB, Deduct_zt, Deduct_Type, Deduct_Proportion, Deduct_Money, Deduct_bz)
        SELECT a_zt, i.code, l.Staff_LB, coalesce(a_Deduct_zt, 0), coalesce(a_Deduct_Type, 0),
               coalesce(a_Deduct_Proportion, 0),
               CASE WHEN a_Deduct_Type = 1 THEN round(coalesce(a_Deduct_Proportion, 0) * i.price / 100, 4)
                    ELSE coalesce(a_Deduct_Money, 0) END,
               coalesce(a_Deduct_bz, '')
          FROM (SELECT s.S_ID AS code, s.S_Price AS price FROM Services s WHERE a_zt = 1
                UNION ALL SELECT p.P_ID, p.P_S_Price FROM Product p WHERE a_zt = 2
                UNION ALL SELECT c.ID, c.Card_Price FROM Card_Type c WHERE a_zt = 3
                UNION ALL SELECT k.Package_ID, k.Package_Price FROM Package k WHERE a_zt = 4) i
         CROSS JOIN Staff_LB l
         ORDER BY i.code, l.id;
    END IF;
END;
$$;
GO
