-- Replaces the operator's package work lines by the lines of a catalogue package
-- (index 0: a custom package, the work lines are only emptied).
DROP FUNCTION IF EXISTS p_T_Insert_Package;
GO
CREATE FUNCTION p_T_Insert_Package(a_u_name text, a_id integer, a_Package_id text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM T_Insert_Package WHERE U_Name = a_u_name;
    IF coalesce(a_id, 0) <> 0 THEN
        INSERT INTO T_Insert_Package (Package_id, S_ID, Package_CS, Package_DJ, Package_ZQ, BZ, Package_LX, U_Name)
        SELECT m.Package_id, m.S_ID, m.Package_CS, m.Package_DJ, m.Package_ZQ, m.BZ, m.Package_LX,
               coalesce(a_u_name, '')
          FROM Package_mx m
         WHERE m.Package_id = a_Package_id
         ORDER BY m.id;
    END IF;
END;
$$;
GO
