-- Rows shipped with every install.

-- The operator admin: empty password, every right (58 positions per rights string).
INSERT INTO Users (id, U_Name, U_Pass, M_Consume, Member, Report, Stock, Basic_Settings, System)
VALUES ('1', 'admin', '', repeat('1', 58), repeat('1', 58), repeat('1', 58), repeat('1', 58),
        repeat('1', 58), repeat('1', 58));

-- The head office; the initialisation keeps it.
INSERT INTO Chain (Chain_id, Chain_Name) VALUES ('01', '总店');

-- Settings: reminders a week ahead, everything else off.
INSERT INTO Sys_Parameter (Stock, UseID, SavePhoto, FuzzySelect, CreditCard, MemberClear,
                           MemberBirthday_Remind, MemberMaturity_Remind, MemberReturn_Remind,
                           MemberNursing_Remind, mrhm)
VALUES (0, 0, 0, 0, 0, 0, 7, 7, 7, 7, '');

-- Points rules: one point per yuan, no double points.
INSERT INTO jfsz (Services_Jf, Product_Jf, Package_JF, Member_Birthday, Double_zt,
                  Double_Begin, Double_End, Double_Week)
VALUES (1, 1, 1, 0, 0, '', '', '');

-- The two root categories ("所有产品", "所有服务") are written by upgrade step 3, which
-- builds the category trees.
