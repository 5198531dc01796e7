Alpha
  
Bravo
