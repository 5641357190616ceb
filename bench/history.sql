-- Run after orders.sql: its 100,000 orders of today moved back over the year before today, so the
-- demo shop has 100,000 past orders. Run as superuser on a fresh reference database.
\set ON_ERROR_STOP 1
SET search_path = keld, pg_temp;
UPDATE orders
   SET ordered_at = date_trunc('day', now()) - make_interval(secs => 60 + (order_no * 313) % (364 * 86400)),
       ended_at = date_trunc('day', now()) - make_interval(secs => 60 + (order_no * 313) % (364 * 86400))
                  + interval '30 minutes'
 WHERE phone = '051-808-1234';
ANALYZE orders;
