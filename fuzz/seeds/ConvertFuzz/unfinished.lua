#!/bin/lua
x = 1
s = "unfinished
