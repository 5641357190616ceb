-- Demo data. Times are relative to now(), so the demo always has orders of
-- today; keld.demo_rebase() moves them on when a copy is made on a later day.
--
-- The one sign-in of the demo: ID demoshop, password demo1234
-- (group 10, partner 1001). The other shops have random passwords; tests
-- that need to sign in as one of them set it with keld.set_partner_password.

\set ON_ERROR_STOP 1
SET client_min_messages = warning;
SET search_path = keld, pg_temp;

INSERT INTO versions (product, version, updater_version) VALUES ('KELD', 106, '1.0.0.4');

INSERT INTO groups (group_id, name) VALUES
    (10, '부산 본부'),
    (20, '경남 본부');

-- Coordinates: millionths of a degree east of 125°E and north of 33°N.
INSERT INTO partners (partner_id, group_id, login_id, pw_hash, enabled, name, owner_name, biz_no,
                      phone, address, pos_x, pos_y, mileage,
                      cash_rate, card_rate, mileage_rate, rate4) VALUES
    (1001, 10, 'demoshop', crypt('demo1234', gen_salt('bf')), true,
     '서면 한우마을', '김민수', '605-81-12345',
     '0518081234', '부산광역시 부산진구 서면로 68', 4059200, 2157700, 0,
     5.0, 3.0, 2.0, 10.0),
    (1002, 10, 'gwangan', crypt(encode(gen_random_bytes(16), 'hex'), gen_salt('bf')), true,
     '광안리 바다횟집', '이수진', '617-22-54321',
     '051-756-7788', '부산광역시 수영구 광안해변로 219', 4118600, 2153200, 30000,
     4.0, 2.5, 1.0, 0),
    (1003, 10, 'closedshop', crypt(encode(gen_random_bytes(16), 'hex'), gen_salt('bf')), false,
     '동래 옛날국수', '박영호', '607-11-24680',
     '051-555-0101', '부산광역시 동래구 충렬대로 181', 4084300, 2204800, 0,
     3.0, 3.0, 1.0, 0),
    (2001, 20, 'sangnam', crypt(encode(gen_random_bytes(16), 'hex'), gen_salt('bf')), true,
     '상남동 포차거리', '최경남', '609-33-13579',
     '055-266-4455', '경상남도 창원시 성산구 상남로 74', 3681400, 2222600, 20000,
     5.0, 5.0, 2.0, 0);

-- Customers. Phone numbers in the formats people type them; one has none.
INSERT INTO customers (customer_no, partner_id, customer_id, name, phone, enabled) VALUES
    (101, 1001, 'kimcs',    '김철수', '010-1234-5678',    true),
    (102, 1001, 'lee_yh',   '이영희', '01098765432',      true),
    (103, 1001, 'park77',   '박준호', '010 2345 6789',    true),
    (104, 1001, 'choi.mj',  '최민지', '(051) 747-1234',   true),
    (105, 1001, 'jung_sw',  '정수원', '+82 10-5555-1234', true),
    (106, 1001, 'O''Neil',  '오닐',   '010.3333.4444',    true),
    (107, 1001, 'hanjy',    '한지영', NULL,               true),
    (108, 1001, 'kang_very_long_customer_identifier_0001', '강동원', '010-7777-8888', true),
    (109, 1001, 'kimcs2',   '김창수', '010-1234-9999',    true),
    (110, 1001, 'gone',     '탈퇴회원', '010-0000-1111',  false),
    (201, 1002, 'kimcs',    '김철순', '010-1234-5678',    true),
    (202, 1002, 'sea_lover', '윤바다', '010-2020-3030',   true),
    (301, 2001, 'cw_kim',   '김창원', '010-5050-6060',    true),
    (302, 2001, 'masan_lee', '이마산', '055-123-4567',    true);
-- Three customers of the demo shop that one partial phone number finds, typed with or without
-- hyphens ("4321-00" or "432100"), in three ways of writing a phone number.
INSERT INTO customers (customer_no, partner_id, customer_id, name, phone, enabled) VALUES
    (111, 1001, 'seojw',   '서지우', '010-4321-0077', true),
    (112, 1001, 'yoon.dw', '윤도운', '01043210088',   true),
    (113, 1001, 'baeksw',  '백승우', '010 4321 0099', true);
ALTER TABLE customers ALTER COLUMN customer_no RESTART WITH 1001;

-- Orders of today in every state (0-8), newest first in the list.
-- t0 is the start of today; nothing is placed before it, so the rows stay
-- today's even just after midnight.
WITH base AS (SELECT date_trunc('day', now()) AS t0),
today (partner_id, state, ago_min, end_ago_min, departure, destination, amount, driver_no,
       call_no, call_count, memo, transmission, driver_sex) AS (VALUES
    (1001, 0,   3, NULL, '부산광역시 부산진구 서면로 68', '부산광역시 해운대구 해운대해변로 264', 0, 0, 1, 1, '가게 앞 흰색 쏘나타', 0, 0),
    (1001, 0,   5, NULL, '부산광역시 부산진구 서면로 68', '경상남도 김해시 김해대로 2401', 0, 0, 2, 2, '일행 2명, 차 두 대', 0, 0),
    (1001, 0,   5, NULL, '부산광역시 부산진구 서면로 68', '경상남도 김해시 김해대로 2401', 0, 0, 1, 2, '일행 2명, 차 두 대', 0, 0),
    (1001, 1,   9, NULL, '부산광역시 부산진구 서면로 68', '부산광역시 동래구 충렬대로 181', 0, 0, 1, 1, '', 1, 0),
    (1001, 2,  14, NULL, '부산광역시 부산진구 중앙대로 672', '부산광역시 사하구 낙동대로 550', 0, 0, 1, 1, '수동 가능 기사님', 1, 1),
    (1001, 3,  22, NULL, '부산광역시 부산진구 서면로 68', '부산광역시 북구 금곡대로 303', 25000, 1207, 1, 1, '', 0, 0),
    (1001, 4,  31, NULL, '부산광역시 부산진구 서면로 68', '경상남도 양산시 중앙로 39', 30000, 3051, 1, 1, '여성 기사 요청', 0, 2),
    (1001, 5,  45, NULL, '부산광역시 부산진구 서면로 68', '부산광역시 남구 용소로 45', 18000, 88, 1, 1, '', 0, 0),
    (1001, 6,  80,   20, '부산광역시 부산진구 서면로 68', '부산광역시 연제구 중앙대로 1001', 22000, 1502, 1, 1, '', 0, 0),
    (1001, 7, 100,   95, '부산광역시 부산진구 서면로 68', '부산광역시 금정구 부산대학로63번길 2', 0, 0, 1, 1, '손님 취소', 0, 0),
    (1001, 8, 130,  110, '부산광역시 부산진구 서면로 68', '부산광역시 기장군 기장읍 기장해안로 147', 0, 0, 1, 1, '', 0, 0),
    (1001, 6, 180,  120, '부산광역시 부산진구 서면로 68', '부산광역시 수영구 광안해변로 219', 35000, 2210, 1, 1, '', 0, 1),
    (1002, 0,   7, NULL, '부산광역시 수영구 광안해변로 219', '부산광역시 해운대구 해운대해변로 264', 0, 0, 1, 1, '', 0, 0),
    (1002, 6,  60,   15, '부산광역시 수영구 광안해변로 219', '부산광역시 부산진구 서면로 68', 15000, 77, 1, 1, '', 0, 0),
    (2001, 3,  12, NULL, '경상남도 창원시 성산구 상남로 74', '경상남도 창원시 마산합포구 3·15대로 100', 20000, 5005, 1, 1, '', 0, 0))
INSERT INTO orders (partner_id, phone, departure, destination, pos_x, pos_y, call_no, call_count,
                    memo, transmission, driver_sex, state, amount, driver_no, ordered_at, ended_at)
SELECT t.partner_id, p.phone, t.departure, t.destination, p.pos_x, p.pos_y, t.call_no, t.call_count,
       t.memo, t.transmission, t.driver_sex, t.state, t.amount, t.driver_no,
       greatest(b.t0, now() - make_interval(mins => t.ago_min)),
       CASE WHEN t.end_ago_min IS NOT NULL
            THEN greatest(b.t0, now() - make_interval(mins => t.end_ago_min)) END
  FROM today t
  JOIN partners p USING (partner_id)
 CROSS JOIN base b
 ORDER BY t.ago_min DESC, t.call_no;

-- Orders of the past six months: mostly finished, some cancelled by the
-- customer (7) or by the call centre (8).
WITH places (n, addr) AS (VALUES
    (0, '부산광역시 해운대구 해운대해변로 264'),
    (1, '부산광역시 수영구 광안해변로 219'),
    (2, '부산광역시 동래구 충렬대로 181'),
    (3, '부산광역시 남구 용소로 45'),
    (4, '부산광역시 사하구 낙동대로 550'),
    (5, '부산광역시 연제구 중앙대로 1001'),
    (6, '부산광역시 북구 금곡대로 303'),
    (7, '경상남도 김해시 김해대로 2401'),
    (8, '경상남도 양산시 중앙로 39'),
    (9, '부산광역시 금정구 부산대학로63번길 2')),
past AS (
    SELECT i,
           date_trunc('day', now()) - make_interval(days => 1 + (i * 37) % 180)
               + make_interval(mins => 18 * 60 + (i * 53) % 330) AS at,
           CASE WHEN i % 10 = 0 THEN 7 WHEN i % 13 = 0 THEN 8 ELSE 6 END AS state
      FROM generate_series(1, 150) AS i)
INSERT INTO orders (partner_id, phone, departure, destination, pos_x, pos_y, call_no, call_count,
                    memo, transmission, driver_sex, state, amount, driver_no, ordered_at, ended_at)
SELECT 1001, '0518081234',
       CASE WHEN i % 4 = 0 THEN '부산광역시 부산진구 중앙대로 672' ELSE '부산광역시 부산진구 서면로 68' END,
       d.addr, 4059200, 2157700, 1, 1, '', i % 5 / 4, 0, state,
       CASE WHEN state = 6 THEN 15000 + (i * 7919) % 21 * 1000 ELSE 0 END,
       CASE WHEN state = 6 THEN 100 + (i * 53) % 3000 ELSE 0 END,
       at,
       at + CASE WHEN state = 6 THEN make_interval(mins => 25 + (i * 11) % 50)
                 ELSE make_interval(mins => 3 + i % 7) END
  FROM past
  JOIN places d ON d.n = (i * 7) % 10
 ORDER BY at;

-- The shop's balance: one charge, then transfers to customers made through
-- the same code as the procedure, oldest first, ending at 50,000.
INSERT INTO partner_mileage_log (partner_id, logged_at, bal_before, bal_after, info, memo)
VALUES (1001, now() - interval '80 days', 0, 60000, '충전', '마일리지 충전 (계좌 입금)'),
       (1002, now() - interval '50 days', 0, 30000, '충전', '마일리지 충전 (계좌 입금)'),
       (2001, now() - interval '40 days', 0, 20000, '충전', '마일리지 충전 (카드 결제)');
UPDATE partners SET mileage = 60000 WHERE partner_id = 1001;

DO $$
DECLARE
    r record;
    res record;
BEGIN
    FOR r IN SELECT * FROM (VALUES
            (101, 1000, now() - interval '40 days 2 hours'),
            (102,  500, now() - interval '25 days 1 hour'),
            (103, 1200, now() - interval '10 days 3 hours'),
            (104,  300, now() - interval '3 days 30 minutes'),
            (101, 1000, now() - interval '1 day 4 hours'),
            (105, 1000, greatest(date_trunc('day', now()), now() - interval '50 minutes')))
            AS v (customer_no, points, at)
            ORDER BY at
    LOOP
        SELECT * INTO res FROM keld.transfer_mileage(10, 1001, r.customer_no, r.points, r.at);
        IF res.code <> 1 THEN
            RAISE EXCEPTION 'demo transfer failed: %', res.message;
        END IF;
    END LOOP;
END
$$;

-- The demo shop's charge with a memo of 248 characters, near the 255 that the lists keep.
UPDATE partner_mileage_log
   SET memo = '마일리지 충전 (계좌 입금) ' || repeat('입금자 서면 한우마을 김민수 / 본부 확인 완료 / ', 8)
 WHERE partner_id = 1001 AND info = '충전';

-- Coupons issued to the shops.
INSERT INTO coupons (partner_id, code, name, content, terms, note, issuer, starts_at, ends_at, used_at)
VALUES
    (1001, 'KD-WELCOME-1001', '신규 가맹 환영 쿠폰', '대리운전 요금 5,000원 할인',
     '1회 사용 / 다른 쿠폰과 중복 사용 불가', '신규 가맹 감사 쿠폰', '부산 본부',
     date_trunc('day', now()) - interval '20 days', date_trunc('day', now()) + interval '40 days' - interval '1 second', NULL),
    (1001, 'KD-NIGHT-0002', '심야 할인 쿠폰', '밤 12시 이후 접수 오더 3,000원 할인',
     '00:00~04:00 접수분에 한함', '', '부산 본부',
     date_trunc('day', now()) - interval '60 days', date_trunc('day', now()) - interval '30 days', NULL),
    (1001, 'KD-BEST-0003', '이달의 우수 가맹점', '마일리지 10,000점 추가 적립',
     '가맹점 마일리지로 지급', '지난달 접수 실적 1위', '본사 영업팀',
     date_trunc('day', now()) - interval '35 days', date_trunc('day', now()) + interval '25 days', now() - interval '5 days'),
    (1001, 'KD-SPRING-0004', '봄맞이 이벤트 쿠폰', '왕복 대리 이용 시 10% 할인',
     '왕복 이용 고객 한정 / 1인 1회', '이벤트 기간 중 사용 가능', '부산 본부',
     date_trunc('day', now()) + interval '10 days', date_trunc('day', now()) + interval '40 days', NULL),
    (1001, 'KD-REVIEW-0005', '고객 후기 감사 쿠폰', '다음 접수 1건 2,000원 할인',
     '유효기간 내 1회', '', '본사 고객센터',
     date_trunc('day', now()) - interval '2 days', date_trunc('day', now()) + interval '28 days', NULL),
    (1001, 'KD-YEAREND-0006', '2026 연말연시 안전귀가 캠페인 참여 가맹점 전용 대리운전 요금 할인 쿠폰 (부산·경남 전 지역 심야 포함)',
     '연말연시 안전귀가 캠페인 기간 동안 이 쿠폰을 등록한 가맹점에서 접수한 대리운전 오더는 건당 요금에서 3,000원이 할인됩니다. 할인은 오더가 정상 종료된 뒤 가맹점 마일리지로 적립되며, 취소되었거나 기사 배차 전에 종료된 오더에는 적용되지 않습니다. 심야 할증 시간대(00:00~05:00)에도 사용할 수 있고, 부산·경남·울산 전 지역에서 유효합니다. 다른 할인 쿠폰과 함께 쓸 수 없으며 문의는 본부 상황실(1588-0000)로 해 주십시오.',
     '캠페인 기간 중 가맹점당 1매', '', '본사 마케팅팀',
     date_trunc('day', now()) - interval '5 days', date_trunc('day', now()) + interval '55 days' - interval '1 minute', NULL),
    (1001, 'KD-SUMMER-0007', '여름 휴가철 장거리 할인', '50km 이상 장거리 오더 5,000원 할인',
     '장거리 오더 1건', '', '부산 본부',
     date_trunc('day', now()) - interval '150 days', date_trunc('day', now()) - interval '120 days', NULL),
    (1002, 'KD-WELCOME-1002', '신규 가맹 환영 쿠폰', '대리운전 요금 5,000원 할인',
     '1회 사용', '', '부산 본부',
     date_trunc('day', now()) - interval '10 days', date_trunc('day', now()) + interval '50 days', NULL);

INSERT INTO demo_meta (base_date) VALUES (current_date);
