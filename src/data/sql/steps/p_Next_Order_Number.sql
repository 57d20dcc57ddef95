-- The order number of a sale; step 33. The sequence holds the last number handed out, as
-- the seconds of its local time read as UTC; it starts at the newest number of the ledger.
CREATE SEQUENCE Order_Number_Seq MINVALUE 0 START 0;

DO $$
DECLARE
    v_last varchar;
BEGIN
    SELECT max(DJ_ID) INTO v_last FROM Member_Account WHERE DJ_ID ~ '^[0-9]{14}$';
    IF v_last IS NOT NULL THEN
        BEGIN
            PERFORM setval('Order_Number_Seq',
                           extract(epoch FROM to_timestamp(v_last, 'YYYYMMDDHH24MISS')::timestamp)::bigint, true);
        EXCEPTION WHEN others THEN
            NULL; -- not a time: the clock alone counts
        END;
    END IF;
END $$;

-- The later of the desk's clock (a_Clock "yyyy-mm-dd hh:mm:ss") and the last number plus
-- one second, as "yyyymmddhhmmss". The sequence is outside every transaction, so the pick
-- holds its lock for this statement alone, never until the sale commits; a sale that rolls
-- back leaves its number unused. The lock is the order-number check lock of the program.
CREATE FUNCTION p_Next_Order_Number(a_Clock varchar) RETURNS varchar
LANGUAGE plpgsql AS $$
DECLARE
    v_clock bigint := extract(epoch FROM a_Clock::timestamp)::bigint;
    v_last bigint;
    v_called boolean;
    v_next bigint;
BEGIN
    PERFORM pg_advisory_lock(19287, 12);
    BEGIN
        SELECT last_value, is_called INTO v_last, v_called FROM Order_Number_Seq;
        v_next := CASE WHEN v_called THEN greatest(v_clock, v_last + 1) ELSE v_clock END;
        PERFORM setval('Order_Number_Seq', v_next, true);
    EXCEPTION WHEN others OR query_canceled THEN
        PERFORM pg_advisory_unlock(19287, 12);
        RAISE;
    END;
    PERFORM pg_advisory_unlock(19287, 12);
    RETURN to_char(timestamp 'epoch' + v_next * interval '1 second', 'YYYYMMDDHH24MISS');
END $$;
