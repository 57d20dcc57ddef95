-- The per-operator session lock: a session-level advisory lock on a 64-bit key made from
-- the lock name. Answers 0 when this call took it, 1 when it is already held (by this
-- session or by another one). It lapses when the session that holds it ends. Only these
-- locks take the single 64-bit form, so no other advisory lock ever meets them, and two
-- names share a key only by a 64-bit hash collision.
DROP FUNCTION IF EXISTS p_LineData;
GO
DROP FUNCTION IF EXISTS p_SessionLockKey;
GO
CREATE FUNCTION p_SessionLockKey(a_U_Name text)
RETURNS bigint LANGUAGE sql IMMUTABLE AS $$
    SELECT hashtextextended(coalesce(a_U_Name, ''), 1109)
$$;
GO
-- Whether this session holds the lock of that key (pg_locks shows a 64-bit key as its
-- high and low halves, with objsubid 1).
DROP FUNCTION IF EXISTS p_SessionLockHeld;
GO
CREATE FUNCTION p_SessionLockHeld(a_key bigint)
RETURNS boolean LANGUAGE sql STABLE AS $$
    SELECT EXISTS (SELECT 1 FROM pg_locks l
                    WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid()
                      AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
                      AND l.classid = ((a_key >> 32) & 4294967295)::oid
                      AND l.objid = (a_key & 4294967295)::oid
                      AND l.objsubid = 1 AND l.granted)
$$;
GO
CREATE FUNCTION p_LineData(a_U_Name text)
RETURNS TABLE (LineData integer) LANGUAGE plpgsql AS $$
DECLARE
    v_key bigint := p_SessionLockKey(a_U_Name);
BEGIN
    IF p_SessionLockHeld(v_key) THEN
        LineData := 1;
    ELSIF pg_try_advisory_lock(v_key) THEN
        LineData := 0;
    ELSE
        LineData := 1;
    END IF;
    RETURN NEXT;
END;
$$;
GO
-- Releases the session lock of that name held by this session (every hold of it).
DROP FUNCTION IF EXISTS p_ExitUse;
GO
CREATE FUNCTION p_ExitUse(a_U_Name text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_key bigint := p_SessionLockKey(a_U_Name);
BEGIN
    LOOP
        EXIT WHEN NOT p_SessionLockHeld(v_key);
        EXIT WHEN NOT pg_advisory_unlock(v_key);
    END LOOP;
END;
$$;
GO
