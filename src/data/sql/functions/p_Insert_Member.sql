-- One new member row.
DROP FUNCTION IF EXISTS p_Insert_Member;
GO
CREATE FUNCTION p_Insert_Member(
    a_Member_ID text, a_Member_Name text, a_Member_Name_Code text, a_Member_Add text,
    a_Member_Birthday text, a_Member_Birthday_zt integer, a_Member_Integral integer, a_Member_zt integer,
    a_Member_Tel text, a_Member_EndDate text, a_Member_Money numeric, a_Member_Card_Type text,
    a_Member_Staff text, a_Member_Skin text, a_Member_Nursing text, a_Member_bz text,
    a_Member_xfje numeric, a_Chain_ID text, a_Chain_Name text, a_Member_U_ID text,
    a_Member_Pass text, a_Member_JoinDate text, a_jsr_id text, a_jsr_name text)
RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO Member (Member_ID, Member_Name, Member_Name_Code, Member_Add, Member_Birthday,
                        Member_Birthday_zt, Member_Integral, Member_zt, Member_Tel, Member_EndDate,
                        Member_Money, Member_Card_Type, Member_Staff, Member_Skin, Member_Nursing,
                        Member_bz, Member_xfje, Chain_ID, Chain_Name, Member_U_ID, Member_Pass,
                        Member_JoinDate, jsr_id, jsr_name)
    VALUES (a_Member_ID, coalesce(a_Member_Name, ''), coalesce(a_Member_Name_Code, ''), coalesce(a_Member_Add, ''),
            coalesce(a_Member_Birthday, ''), coalesce(a_Member_Birthday_zt, 0), coalesce(a_Member_Integral, 0),
            coalesce(a_Member_zt, 0), coalesce(a_Member_Tel, ''), coalesce(a_Member_EndDate, ''),
            coalesce(a_Member_Money, 0), coalesce(a_Member_Card_Type, ''), coalesce(a_Member_Staff, ''),
            coalesce(a_Member_Skin, ''), coalesce(a_Member_Nursing, ''), coalesce(a_Member_bz, ''),
            coalesce(a_Member_xfje, 0), coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, ''),
            coalesce(a_Member_U_ID, ''), coalesce(a_Member_Pass, ''), coalesce(a_Member_JoinDate, ''),
            coalesce(a_jsr_id, ''), coalesce(a_jsr_name, ''));
END;
$$;
GO
