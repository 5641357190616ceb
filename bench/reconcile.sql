-- After the load test: every load shop (IDs above 5000) reconciled. One line per kind of error
-- with its count (:first_order is the first order the test placed); the load test compares the
-- orders and transfers with what its counters were told.
SET search_path = keld, pg_temp;
WITH shops AS (SELECT * FROM partners WHERE partner_id > 5000)
SELECT 'balance is not the opening balance less twice the points credited',
       count(*) FILTER (WHERE s.mileage <> 1000000 - 2 * coalesce(
           (SELECT sum(points) FROM mileage_transfers t WHERE t.partner_id = s.partner_id), 0))
  FROM shops s
UNION ALL
SELECT 'customer balance is not the points credited to it',
       count(*) FILTER (WHERE c.mileage <> coalesce(
           (SELECT sum(points) FROM mileage_transfers t WHERE t.customer_no = c.customer_no), 0))
  FROM customers c WHERE c.partner_id > 5000
UNION ALL
SELECT 'ledger chain broken or not ending at the balance',
       (SELECT count(*) FROM (
            SELECT bal_before, lag(bal_after) OVER (PARTITION BY partner_id ORDER BY entry_no) AS previous
              FROM partner_mileage_log WHERE partner_id > 5000) l
         WHERE previous IS NOT NULL AND previous <> bal_before)
     + (SELECT count(*) FROM (
            SELECT bal_before, lag(bal_after) OVER (PARTITION BY customer_no ORDER BY entry_no) AS previous
              FROM customer_mileage_log WHERE partner_id > 5000) l
         WHERE previous IS NOT NULL AND previous <> bal_before)
     + (SELECT count(*) FROM shops s WHERE s.mileage <> coalesce(
            (SELECT bal_after FROM partner_mileage_log l WHERE l.partner_id = s.partner_id
              ORDER BY entry_no DESC LIMIT 1), 1000000))
UNION ALL
SELECT 'transfer without exactly one ledger entry on each side',
       count(*) FILTER (WHERE (SELECT count(*) FROM partner_mileage_log l WHERE l.transfer_no = t.transfer_no) <> 1
                           OR (SELECT count(*) FROM customer_mileage_log l WHERE l.transfer_no = t.transfer_no) <> 1)
  FROM mileage_transfers t WHERE t.partner_id > 5000
UNION ALL
SELECT 'order whose state and end time disagree',
       count(*) FILTER (WHERE (state BETWEEN 0 AND 5) <> (ended_at IS NULL))
  FROM orders WHERE partner_id > 5000 AND order_no >= :first_order;
