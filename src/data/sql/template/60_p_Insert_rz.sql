-- One operation-log line.
CREATE OR REPLACE FUNCTION p_Insert_rz(a_U_Name text, a_rq text, a_nr text, a_Chain_ID text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Sys_Log (U_Name, rq, NR, Chain_ID)
    VALUES (coalesce(a_U_Name, ''), coalesce(a_rq, ''), coalesce(a_nr, ''), coalesce(a_Chain_ID, ''));
END;
$$;
