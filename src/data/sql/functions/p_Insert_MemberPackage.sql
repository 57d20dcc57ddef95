-- The operator's package work lines become the member's package items.
DROP FUNCTION IF EXISTS p_Insert_MemberPackage;
GO
CREATE FUNCTION p_Insert_MemberPackage(a_u_name text, a_Member_ID text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Member_Package (Member_ID, S_id, Package_CS, Package_SYCS, Package_XFCS, Package_TFCS,
                                Package_DJ, Package_ZQ, BZ, U_Name, xzzt, ygtc, Package_LX)
    SELECT coalesce(a_Member_ID, ''), t.S_ID, t.Package_CS, t.Package_CS, 0, 0,
           t.Package_DJ, t.Package_ZQ, t.BZ, coalesce(a_u_name, ''), 0, '', t.Package_LX
      FROM T_Insert_Package t
     WHERE t.U_Name = a_u_name
     ORDER BY t.id;
END;
$$;
GO
