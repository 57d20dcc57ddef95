-- The ledger: one bill or money movement, its payment records split into the card part,
-- the package part and the sale, and the member's running totals. Answers the new
-- ledger row's id.
DROP FUNCTION IF EXISTS p_Insert_Member_Account;
GO
CREATE FUNCTION p_Insert_Member_Account(
    a_Member_ID text, a_RQ text, a_Chain_ID text, a_Chain_Name text,
    a_YS numeric, a_SS numeric, a_YH numeric, a_DJ_ID text, a_BZ text,
    a_Card_Money numeric, a_Package_Money numeric,
    a_XJ numeric, a_CZK numeric, a_XYK numeric, a_DJQ numeric,
    a_U_Name text, a_NR text, a_Staff_Name text, a_tcje numeric, a_tcbz text,
    a_Consumption_ZT integer, a_Consumption_Integral integer, a_CpNO text,
    a_Temp_M_Name text, a_Temp_M_Tel text, a_Temp_M_Add text, a_Temp_M_Bz text,
    a_Temp_ZT integer, a_T_Name text, a_knje numeric)
RETURNS integer LANGUAGE plpgsql AS $$
DECLARE
    v_id integer;
    v_ss numeric := coalesce(a_SS, 0);
    v_card_money numeric := coalesce(a_Card_Money, 0);
    v_package_money numeric := coalesce(a_Package_Money, 0);
    v_xj numeric := coalesce(a_XJ, 0);
    v_czk numeric := coalesce(a_CZK, 0);
    v_xyk numeric := coalesce(a_XYK, 0);
    v_djq numeric := coalesce(a_DJQ, 0);
    v_card numeric := 0;
    v_package numeric := 0;
    v_need numeric;
    v_c_xj numeric; v_c_czk numeric; v_c_xyk numeric; v_c_djq numeric; -- the card part's tenders
    v_p_xj numeric; v_p_czk numeric; v_p_xyk numeric; v_p_djq numeric; -- the package part's
BEGIN
    INSERT INTO Member_Account (Member_ID, Date_Time, Chain_ID, Chain_Name, YS, SS, YH, DJ_ID, BZ,
                                Card_Money, Package_Money, XJ, CZK, XYK, DJQ, U_Name, NR,
                                Staff_Name, tcje, tcbz, Consumption_ZT, Consumption_Integral, CpNO,
                                Temp_M_Name, Temp_M_Tel, Temp_M_Add)
    VALUES (coalesce(a_Member_ID, ''), coalesce(a_RQ, ''), coalesce(a_Chain_ID, ''), coalesce(a_Chain_Name, ''),
            coalesce(a_YS, 0), v_ss, coalesce(a_YH, 0), coalesce(a_DJ_ID, ''), coalesce(a_BZ, ''),
            v_card_money, v_package_money, v_xj, coalesce(a_CZK, 0), coalesce(a_XYK, 0), coalesce(a_DJQ, 0),
            coalesce(a_U_Name, ''), coalesce(a_NR, ''), coalesce(a_Staff_Name, ''), coalesce(a_tcje, 0),
            coalesce(a_tcbz, ''), a_Consumption_ZT, coalesce(a_Consumption_Integral, 0), coalesce(a_CpNO, ''),
            coalesce(a_Temp_M_Name, ''), coalesce(a_Temp_M_Tel, ''), coalesce(a_Temp_M_Add, ''))
    RETURNING id INTO v_id;

    -- Card part: never more than was received.
    IF v_card_money <> 0 THEN
        IF abs(v_card_money) <= abs(v_ss) THEN
            v_card := v_card_money;
        ELSE
            v_card := v_ss;
        END IF;
    END IF;
    IF v_package_money <> 0 AND abs(v_ss) > abs(v_card) THEN
        v_package := v_ss - v_card;
    END IF;

    -- With both parts present the tenders are split between their records, so that each
    -- record's tenders add up to its amount and the two together to the bill's: the card
    -- part takes cash first, then credit card, voucher and stored value, the package part
    -- the rest.
    IF v_card_money <> 0 AND v_package_money <> 0 THEN
        v_need := v_card;
        v_c_xj := CASE WHEN sign(v_xj) = sign(v_need) THEN sign(v_need) * least(abs(v_xj), abs(v_need)) ELSE 0 END;
        v_need := v_need - v_c_xj;
        v_c_xyk := CASE WHEN sign(v_xyk) = sign(v_need) THEN sign(v_need) * least(abs(v_xyk), abs(v_need)) ELSE 0 END;
        v_need := v_need - v_c_xyk;
        v_c_djq := CASE WHEN sign(v_djq) = sign(v_need) THEN sign(v_need) * least(abs(v_djq), abs(v_need)) ELSE 0 END;
        v_need := v_need - v_c_djq;
        v_c_czk := CASE WHEN sign(v_czk) = sign(v_need) THEN sign(v_need) * least(abs(v_czk), abs(v_need)) ELSE 0 END;
        v_p_xj := v_xj - v_c_xj;
        v_p_czk := v_czk - v_c_czk;
        v_p_xyk := v_xyk - v_c_xyk;
        v_p_djq := v_djq - v_c_djq;
    ELSE
        v_c_xj := v_xj; v_c_czk := v_czk; v_c_xyk := v_xyk; v_c_djq := v_djq;
        v_p_xj := v_xj; v_p_czk := v_czk; v_p_xyk := v_xyk; v_p_djq := v_djq;
    END IF;

    IF v_card_money <> 0 THEN
        PERFORM p_Insert_Member_Account_FKJL(a_Member_ID, a_RQ, a_Chain_ID, a_Chain_Name, v_card, a_YH,
                                             a_DJ_ID, a_BZ, v_c_xj, v_c_czk, v_c_xyk, v_c_djq, a_U_Name, a_NR,
                                             a_Consumption_ZT, CASE WHEN v_card > 0 THEN 0 ELSE 4 END);
    END IF;

    -- Package part: what was received beyond the card part.
    IF v_package_money <> 0 THEN
        PERFORM p_Insert_Member_Account_FKJL(a_Member_ID, a_RQ, a_Chain_ID, a_Chain_Name, v_package, a_YH,
                                             a_DJ_ID, a_BZ, v_p_xj, v_p_czk, v_p_xyk, v_p_djq, a_U_Name, a_NR,
                                             a_Consumption_ZT, CASE WHEN v_package > 0 THEN 1 ELSE 5 END);
    END IF;

    IF a_Consumption_ZT = 2 THEN
        PERFORM p_Insert_Member_Account_FKJL(a_Member_ID, a_RQ, a_Chain_ID, a_Chain_Name, v_ss, a_YH,
                                             a_DJ_ID, a_BZ, v_xj, v_czk, v_xyk, v_djq, a_U_Name, a_NR,
                                             a_Consumption_ZT, 2);
    END IF;

    UPDATE Member m
       SET Member_YS = coalesce(m.Member_YS, 0) + coalesce(a_YS, 0),
           Member_SS = coalesce(m.Member_SS, 0) + v_ss,
           Member_YH = coalesce(m.Member_YH, 0) + coalesce(a_YH, 0),
           Member_Money = coalesce(m.Member_Money, 0) + coalesce(a_knje, 0)
     WHERE m.Member_ID = a_Member_ID;

    -- A walk-in customer who left a name becomes a prospective member.
    IF a_Member_ID = '无' AND a_Temp_ZT = 1 AND coalesce(a_Temp_M_Name, '') <> '' THEN
        PERFORM p_Insert_Member_Temp(a_Temp_M_Name, '', a_Temp_M_Tel, a_Temp_M_Add, '', a_Temp_M_Bz,
                                     a_RQ, a_Chain_ID, 0);
    END IF;

    RETURN v_id;
END;
$$;
GO
