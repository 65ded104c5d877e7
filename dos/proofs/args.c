#include "../args.cpp"
