-- 100,000 orders of today for the demo shop (group 10, shop 1001), in every state, with departures
-- and destinations of realistic length; psql -v rows=N makes N. Run as superuser on a fresh
-- reference database.
\set ON_ERROR_STOP 1
\if :{?rows}
\else
\set rows 100000
\endif
SET search_path = keld, pg_temp;
INSERT INTO orders (partner_id, phone, departure, destination, pos_x, pos_y, call_no, call_count, memo,
                    state, amount, driver_no, ordered_at, ended_at)
SELECT 1001, '051-808-1234',
       '부산광역시 부산진구 서면로 ' || (i % 500 + 1) || '번길 ' || (i % 37 + 1),
       (ARRAY['부산광역시 해운대구 우동 ', '부산광역시 수영구 광안동 ', '부산광역시 동래구 온천동 ',
              '경상남도 김해시 내외동 '])[i % 4 + 1] || (i % 977 + 1) || '-' || (i % 13 + 1),
       4059200 + i % 1000, 2157700 + i % 1000, 1, 1, '',
       i % 9, (i % 40 + 1) * 1000, CASE WHEN i % 9 BETWEEN 3 AND 6 THEN 1000 + i % 300 ELSE 0 END,
       date_trunc('day', now()) + make_interval(secs => (i * 0.8)::int % 86000),
       CASE WHEN i % 9 >= 6 THEN date_trunc('day', now()) + make_interval(secs => (i * 0.8)::int % 86000 + 1800) END
  FROM generate_series(1, :rows) AS i;
ANALYZE orders;
