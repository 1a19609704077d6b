Pixavue SlideShow File
1
  /a.gif  

1 0 1 1 1 603 5