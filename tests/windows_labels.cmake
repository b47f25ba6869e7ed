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
