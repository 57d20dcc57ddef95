-- Opening stock of a product in a branch: the stock row gets the quantity and cost
-- (created when missing), and the opening movement replaces any earlier one, so the
-- movements keep adding up to the stock. The stock row is locked before the test for
-- other movements, so a purchase or sale saved meanwhile at another desk is seen and
-- never overwritten.
CREATE OR REPLACE FUNCTION p_Insert_StockBegin(
    a_P_ID text, a_SL numeric, a_CBJ numeric, a_id text, a_Date_Time text, a_U_Name text,
    a_Chain_ID text, a_Chain_Name text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_chain text := coalesce(a_Chain_ID, '');
BEGIN
    INSERT INTO Stock (P_ID, Chain_ID, Chain_Name, P_SL, P_CBJ)
    VALUES (a_P_ID, v_chain, coalesce(a_Chain_Name, ''), 0, 0)
    ON CONFLICT (P_ID, Chain_ID) DO NOTHING;
    PERFORM 1 FROM Stock s WHERE s.P_ID = a_P_ID AND s.Chain_ID = v_chain FOR UPDATE;
    IF EXISTS (SELECT 1 FROM StockChange c WHERE c.P_ID = a_P_ID AND c.Chain_ID = v_chain AND c.zt <> 1) THEN
        RAISE EXCEPTION '该产品已经发生过业务，不能期初建账！';
    END IF;
    UPDATE Stock s SET P_SL = coalesce(a_SL, 0), P_CBJ = coalesce(a_CBJ, 0)
     WHERE s.P_ID = a_P_ID AND s.Chain_ID = v_chain;
    DELETE FROM StockChange c WHERE c.P_ID = a_P_ID AND c.Chain_ID = v_chain AND c.zt = 1;
    INSERT INTO StockChange (id, zt, Ztsm, P_ID, Dj, sl, cb, KC_sl, Date_Time, U_Name, Chain_ID, Chain_Name, DW_ID)
    VALUES (coalesce(a_id, ''), 1, '期初建账', a_P_ID, coalesce(a_CBJ, 0), coalesce(a_SL, 0), coalesce(a_CBJ, 0),
            coalesce(a_SL, 0), coalesce(a_Date_Time, ''), coalesce(a_U_Name, ''), v_chain,
            coalesce(a_Chain_Name, ''), '');
END;
$$;
