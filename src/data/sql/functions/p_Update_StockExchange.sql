-- Books a transfer between branches: out of the sending branch, into the receiving one,
-- both at the product's sale price; then marks the transfer booked.
DROP FUNCTION IF EXISTS p_Update_StockExchange;
GO
CREATE FUNCTION p_Update_StockExchange(a_id integer, a_ExchangeID text, a_rq text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    r record;
BEGIN
    SELECT e.p_id, e.sl, e.U_Name, e.Chain_ID_C, e.Chain_Name_C, e.Chain_ID_R, e.Chain_Name_R,
           coalesce(p.P_S_Price, 0) AS price
      INTO r
      FROM Stock_Exchange e
      LEFT JOIN Product p ON p.P_ID = e.p_id
     WHERE e.id = a_id;
    IF NOT FOUND THEN
        RETURN;
    END IF;
    PERFORM p_Insert_Stock(r.p_id, -r.sl, r.price, a_ExchangeID, a_rq, r.U_Name,
                           r.Chain_ID_C, r.Chain_Name_C, 4, '调拔出库', '');
    PERFORM p_Insert_Stock(r.p_id, r.sl, r.price, a_ExchangeID, a_rq, r.U_Name,
                           r.Chain_ID_R, r.Chain_Name_R, 5, '调拔入库', '');
    UPDATE Stock_Exchange SET zt = 1 WHERE id = a_id;
END;
$$;
GO
