# Read by CTest after the discovered tests: the end-to-end and corpus tests
# the Windows build runs under Wine carry the label windows as well.
if(quenlith_e2e_windows_tests)
  set_tests_properties(${quenlith_e2e_windows_tests}
                       PROPERTIES LABELS "e2e;windows")
endif()
if(quenlith_corpus_windows_tests)
  set_tests_properties(${quenlith_corpus_windows_tests}
                       PROPERTIES LABELS "corpus;windows")
endif()
# Under Wine every run of the program starts a Windows process: the corpus
# tests take minutes there, and their hang guard is longer.
if(DEFINED ENV{QUENLITH_TEST_WINDOWS_EXE} AND NOT "$ENV{QUENLITH_TEST_WINDOWS_EXE}" STREQUAL "")
  set_tests_properties(${quenlith_e2e_windows_tests}
                       ${quenlith_corpus_windows_tests} PROPERTIES TIMEOUT 600)
endif()
