-- The per-operator session lock: a session-level advisory lock keyed on the lock name.
-- Answers 0 when this call took it, 1 when it is already held (by this session or by
-- another one). It lapses when the session that holds it ends. The first key marks the
-- lock as a session lock, so other advisory locks never meet it.
DROP FUNCTION IF EXISTS p_LineData;
GO
CREATE FUNCTION p_LineData(a_U_Name text)
RETURNS TABLE (LineData integer) LANGUAGE plpgsql AS $$
DECLARE
    v_key integer := hashtext(coalesce(a_U_Name, ''));
BEGIN
    IF EXISTS (SELECT 1 FROM pg_locks l
                WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid()
                  AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
                  AND l.classid = 19286::oid AND l.objid = v_key::oid AND l.objsubid = 2 AND l.granted) THEN
        LineData := 1;
    ELSIF pg_try_advisory_lock(19286, v_key) THEN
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
    v_key integer := hashtext(coalesce(a_U_Name, ''));
BEGIN
    LOOP
        EXIT WHEN NOT EXISTS (SELECT 1 FROM pg_locks l
                               WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid()
                                 AND l.database = (SELECT d.oid FROM pg_database d WHERE d.datname = current_database())
                                 AND l.classid = 19286::oid AND l.objid = v_key::oid AND l.objsubid = 2
                                 AND l.granted);
        EXIT WHEN NOT pg_advisory_unlock(19286, v_key);
    END LOOP;
END;
$$;
GO
