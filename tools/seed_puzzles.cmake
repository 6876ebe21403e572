# Makes the table of the built-in puzzles (tools/seed_puzzles.txt) into C++
# for gb53setup and its tests. Run as: cmake -DIN=<txt> -DOUT=<cpp> -P <this>
file(STRINGS ${IN} lines ENCODING UTF-8)
set(puzzles "")
set(champions "")
set(topic "")
foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${IN}: a quote or backslash in '${line}'")
  endif()
  if(line MATCHES "^topic: (.+)$")
    set(topic "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^champion: (.+)$")
    string(APPEND champions "    \"${CMAKE_MATCH_1}\",\n")
  elseif(topic STREQUAL "")
    message(FATAL_ERROR "${IN}: the puzzle '${line}' comes before any topic")
  else()
    string(APPEND puzzles "    {\"${topic}\", \"${line}\"},\n")
  endif()
endforeach()
if(champions STREQUAL "")
  message(FATAL_ERROR "${IN}: no champion")
endif()
file(WRITE ${OUT}.new
  "// Made from tools/seed_puzzles.txt by tools/seed_puzzles.cmake.\n"
  "#include \"tools/seed_puzzles.h\"\n\n"
  "const SeedPuzzle kSeedPuzzles[] = {\n${puzzles}};\n"
  "const int kSeedPuzzleCount = sizeof kSeedPuzzles / sizeof kSeedPuzzles[0];\n\n"
  "const char* const kSeedChampions[] = {\n${champions}};\n"
  "const int kSeedChampionCount = sizeof kSeedChampions / sizeof kSeedChampions[0];\n")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
