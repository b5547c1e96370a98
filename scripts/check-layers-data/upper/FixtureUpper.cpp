int FixtureBase();

int gFixtureUpperCount = 2;

struct FixtureShape {
  virtual ~FixtureShape();
};
struct FixtureCircle : FixtureShape {
  ~FixtureCircle() override;
};
FixtureShape::~FixtureShape() = default;
FixtureCircle::~FixtureCircle() = default;

#if QZ_FIXTURE_CALL_BASE
int FixtureUpper() { return FixtureBase() + 2; }
#else
int FixtureUpper() { return 2; }
#endif
