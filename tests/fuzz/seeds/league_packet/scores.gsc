GIBBETRON-LEAGUE 1
kind scores
league GBL
season 1
from 99:1/2
to 99:1/1
board Board A
month 2026-12
serial 1766650000
player 5 1 0 3 40 9 ALICE
player 1 0 8 1 12 3 BOB SMITH
end
lines 12
crc32 124d4340
