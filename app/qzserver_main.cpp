#include "app/VQzApplication.h"

int main(int argc, char** argv) { return QzServerStart(argc, argv); }
