// A tiny library for the dynamic-library services to load.
extern "C" int orvex_test_module_answer() { return 42; }
