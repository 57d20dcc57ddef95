-- Deletes a member with the member's money, packages, points, reminders, commission
-- and cars; the consumed items stay for the statistics.
DROP FUNCTION IF EXISTS p_Delete_Member;
GO
CREATE FUNCTION p_Delete_Member(a_Member_ID text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM Member_Account WHERE Member_ID = a_Member_ID;
    DELETE FROM Member_Package WHERE Member_ID = a_Member_ID;
    DELETE FROM Member_Photo WHERE Member_ID = a_Member_ID;
    DELETE FROM Member_Account_FKJL WHERE Member_ID = a_Member_ID;
    DELETE FROM Member WHERE Member_ID = a_Member_ID;
    DELETE FROM Member_Integral WHERE Member_ID = a_Member_ID;
    DELETE FROM Member_Remind WHERE Member_ID = a_Member_ID;
    DELETE FROM StaffTC WHERE Member_ID = a_Member_ID;
    DELETE FROM M_CarBasic WHERE M_ID = a_Member_ID;
END;
$$;
GO
