int FixtureBase() { return 1; }
