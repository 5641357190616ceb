-- 100,000 mileage entries of today for the demo shop (group 10, shop 1001), with kind words and
-- memos of realistic length. Run as superuser on a fresh reference database.
\set ON_ERROR_STOP 1
SET search_path = keld, pg_temp;
INSERT INTO partner_mileage_log (partner_id, logged_at, bal_before, bal_after, info, memo)
SELECT 1001, date_trunc('day', now()) + make_interval(secs => (i * 0.8)::int % 86000),
       1000000 - i * 2, 1000000 - i * 2 - (i % 50 + 1) * 20,
       (ARRAY['고객적립', '충전', '조정'])[i % 3 + 1],
       (ARRAY['김철수', '이영희', '박준호', '최민지'])[i % 4 + 1] || '(customer' || (i % 977) || ') 적립 '
           || (i % 50 + 1) * 10 || 'P'
  FROM generate_series(1, 100000) AS i;
ANALYZE partner_mileage_log;
