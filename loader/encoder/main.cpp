// The distribution-file encoder: turns a Motorola S-record file into a distribution file.
#include <iostream>

#include "loader/EncoderMain.h"

int main(int argc, char** argv)
{
    return korvalin::EncoderMain(argc, argv, std::cout);
}
