-- Clicking a column title orders a large list on the server by (column, key); the
-- columns operators order by most get an index in that order, which serves both
-- directions (ascending reads it backwards, nulls last), so the first page, the next
-- pages and the end are read without sorting the whole table.
-- Products: name, sale and purchase price.
CREATE INDEX IF NOT EXISTS product_order_name ON Product (P_Name DESC NULLS FIRST, P_ID DESC);
CREATE INDEX IF NOT EXISTS product_order_sale_price ON Product (P_S_Price DESC NULLS FIRST, P_ID DESC);
CREATE INDEX IF NOT EXISTS product_order_purchase_price ON Product (p_p_price DESC NULLS FIRST, P_ID DESC);
-- The ledger: date, card number, amount due and received.
-- The date index serves the reports' date ranges as well; a database made before it has
-- it on the date alone, which is built again in this order.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_indexes WHERE schemaname = current_schema() AND indexname = 'member_account_date_time'
               AND indexdef NOT LIKE '%(date_time DESC, id DESC)') THEN
        DROP INDEX member_account_date_time;
    END IF;
END $$;
CREATE INDEX IF NOT EXISTS member_account_date_time ON Member_Account (Date_Time DESC NULLS FIRST, id DESC);
CREATE INDEX IF NOT EXISTS member_account_order_member ON Member_Account (Member_ID DESC NULLS FIRST, id DESC);
CREATE INDEX IF NOT EXISTS member_account_order_due ON Member_Account (YS DESC NULLS FIRST, id DESC);
CREATE INDEX IF NOT EXISTS member_account_order_paid ON Member_Account (SS DESC NULLS FIRST, id DESC);
