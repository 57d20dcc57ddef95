-- One stock movement (kinds: 1 opening, 2 purchase, 3 purchase return, 4 transfer out,
-- 5 transfer in, 6 sale, 7 sales return). The stock row is locked while it changes, so
-- two desks moving the same product both count. A purchase moves the average cost:
-- the purchase price weighted by the purchased quantity, the old cost by the old
-- quantity.
DROP FUNCTION IF EXISTS p_Insert_Stock;
GO
CREATE FUNCTION p_Insert_Stock(
    a_P_ID text, a_SL numeric, a_dj numeric, a_id text, a_Date_Time text, a_U_Name text,
    a_Chain_ID text, a_Chain_Name text, a_zt integer, a_ztsm text, a_ghsid text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_sl numeric := coalesce(a_SL, 0);
    v_dj numeric := coalesce(a_dj, 0);
    v_chain text := coalesce(a_Chain_ID, '');
    v_cost numeric := v_dj;
    v_after numeric := v_sl;
    v_q numeric;
    v_c numeric;
    v_existing boolean := true;
BEGIN
    SELECT s.P_SL, s.P_CBJ INTO v_q, v_c
      FROM Stock s WHERE s.P_ID = a_P_ID AND s.Chain_ID = v_chain
       FOR UPDATE;
    IF NOT FOUND THEN
        INSERT INTO Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ)
        VALUES (a_P_ID, v_chain, coalesce(a_Chain_Name, ''), v_sl, v_dj)
        ON CONFLICT DO NOTHING;
        IF NOT FOUND THEN
            -- Another desk created the row meanwhile: wait for it and move from there.
            SELECT s.P_SL, s.P_CBJ INTO STRICT v_q, v_c
              FROM Stock s WHERE s.P_ID = a_P_ID AND s.Chain_ID = v_chain
               FOR UPDATE;
        ELSE
            v_existing := false;
            IF a_zt = 2 THEN
                UPDATE Product SET ZJ_Price = v_dj WHERE P_ID = a_P_ID;
            END IF;
        END IF;
    END IF;

    IF v_existing THEN
        v_q := coalesce(v_q, 0);
        v_c := coalesce(v_c, 0);
        IF a_zt = 2 THEN
            -- Division by zero (nothing bought into nothing) is an error of the save.
            v_cost := round((v_dj * abs(v_sl) + abs(v_q * v_c)) / (abs(v_sl) + abs(v_q)), 4);
            UPDATE Stock SET P_SL = v_q + v_sl, P_CBJ = v_cost WHERE P_ID = a_P_ID AND Chain_ID = v_chain;
            UPDATE Product SET ZJ_Price = v_dj WHERE P_ID = a_P_ID;
            v_after := v_q + v_sl;
        ELSIF a_zt IN (3, 4, 5) THEN
            UPDATE Stock SET P_SL = v_q + v_sl WHERE P_ID = a_P_ID AND Chain_ID = v_chain;
            v_after := v_q + v_sl;
        ELSIF a_zt IN (6, 7) THEN
            v_cost := v_c;
            UPDATE Stock SET P_SL = v_q + v_sl WHERE P_ID = a_P_ID AND Chain_ID = v_chain;
            v_after := v_q + v_sl;
        END IF;
    END IF;

    INSERT INTO StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID, Chain_Name, DW_ID)
    VALUES (coalesce(a_id, ''), coalesce(a_zt, 0), coalesce(a_ztsm, ''), a_P_ID, v_dj, v_sl, v_cost, v_after,
            coalesce(a_Date_Time, ''), coalesce(a_U_Name, ''), v_chain, coalesce(a_Chain_Name, ''),
            coalesce(a_ghsid, ''));
END;
$$;
GO
