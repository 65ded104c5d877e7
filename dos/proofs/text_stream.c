#include "../text_stream.cpp"
