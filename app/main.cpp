#include "app/VQzApplication.h"

int main(int argc, char** argv) { return QzStart(argc, argv); }
