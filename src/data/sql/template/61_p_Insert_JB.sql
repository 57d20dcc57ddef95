-- Records a shift handover with the operator's takings of the period (payment records
-- whose time lies between the bounds, compared as text): cash, stored-value card spent
-- at sales, credit card and vouchers, over top-ups, package sales, refunds, repayments
-- and sales alike.
CREATE OR REPLACE FUNCTION p_Insert_JB(a_u_name text, a_rq_begin text, a_rq_end text, a_Chain_ID text)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    v_xj numeric;
    v_czk numeric;
    v_xyk numeric;
    v_djq numeric;
BEGIN
    SELECT coalesce(sum(f.XJ), 0),
           coalesce(sum(CASE WHEN f.Consumption_ZT = 2 THEN f.CZK ELSE 0 END), 0),
           coalesce(sum(f.XYK), 0),
           coalesce(sum(f.DJQ), 0)
      INTO v_xj, v_czk, v_xyk, v_djq
      FROM Member_Account_FKJL f
     WHERE f.U_Name = a_u_name AND f.Chain_ID = coalesce(a_Chain_ID, '')
       AND f.Consumption_ZT IN (1, 2)
       AND f.Date_Time >= a_rq_begin AND f.Date_Time <= a_rq_end;
    INSERT INTO U_Jbtj (U_Name, Rq_Begin, Rq_End, Chain_ID, XJ, CZK, XYK, DJQ)
    VALUES (coalesce(a_u_name, ''), coalesce(a_rq_begin, ''), coalesce(a_rq_end, ''), coalesce(a_Chain_ID, ''),
            v_xj, v_czk, v_xyk, v_djq);
END;
$$;
