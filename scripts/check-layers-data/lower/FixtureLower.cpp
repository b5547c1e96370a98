int FixtureBase();

#if QZ_FIXTURE_CALL_UP
// A function, a variable and a class's type of the library above.
int FixtureUpper();
extern int gFixtureUpperCount;
struct FixtureShape {
  virtual ~FixtureShape();
};
struct FixtureCircle : FixtureShape {
  ~FixtureCircle() override;
};
int FixtureLower(FixtureShape* shape) {
  return FixtureBase() + FixtureUpper() + gFixtureUpperCount + (dynamic_cast<FixtureCircle*>(shape) ? 1 : 0);
}
#else
int FixtureLower(void*) { return FixtureBase(); }
#endif
