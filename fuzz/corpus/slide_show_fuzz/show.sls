Pixavue SlideShow File
2
/pics/one.gif
/pics/two with blanks.jpg
0 1 0 0 0 504 300 0